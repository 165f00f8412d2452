// The tile list's records, its linked lists, its settings and the load
// sequence; the handlers of the list, its items and its pools.
#include "products/common/src/qx_apps/widgets/qx_tile_list.h"

#include <cstring>
#include <vector>

#include "products/common/src/qx_apps/widgets/qx_tile_list_order.h"
#include "products/common/src/qx_apps/widgets/qx_widgets.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/event/event_api.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/event/event_widgets.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"

namespace {

constexpr int32_t k_none = INT32_MIN;
constexpr int64_t k_time_none = INT64_MIN;
constexpr uint32_t k_undefined_word = 0x80000000u;
constexpr uint32_t k_kind_var = 32;
constexpr uint32_t k_kind_defs = 9, k_kind_mask = 19, k_kind_symbol = 26;

enum eKind { kNone, kItem, kHeader, kFooter, kPool };

eKind prv_kind(PELUview* view, int32_t e) {
    if (!Qx_Widget_IsWidgetElement(view, e)) return kNone;
    uint16_t type = pelu_elem_type(view, e);
    if (type == 0) return kNone;
    const char* name = get_type_callback(view, type, nullptr, nullptr, nullptr, nullptr);
    if (name == nullptr) return kNone;
    if (std::strcmp(name, "tile-list-item") == 0) return kItem;
    if (std::strcmp(name, "tile-list-header") == 0) return kHeader;
    if (std::strcmp(name, "tile-list-footer") == 0) return kFooter;
    if (std::strcmp(name, "tile-list-pool") == 0) return kPool;
    return kNone;
}

template <typename T>
T* prv_block(PELUview* view, int32_t element, uint32_t size) {
    if (Qx_Widget_DataSize(view, element) != size) return nullptr;
    return reinterpret_cast<T*>(Qx_Widget_Data(view, element));
}

void prv_item_init(PELUview* view, int32_t e, TileListItemData* d) {
    std::memset(d, 0, sizeof(*d));
    for (TileListAnim* a : {&d->height, &d->scale, &d->translate_x, &d->translate_y, &d->shift_anim, &d->opacity}) {
        a->start = k_time_none;
    }
    d->saved_layer = k_none;
    d->next = d->previous = k_none;
    d->owner = k_none;
    (void)view;
    (void)e;
}

// The link pair of the list, a pool or an item.
bool prv_links(PELUview* view, int32_t list, int32_t e, int32_t** next, int32_t** previous) {
    if (e == list) {
        TileListData* d = TileList_Data(view, e);
        if (d == nullptr) return false;
        *next = &d->first;
        *previous = &d->last;
        return true;
    }
    if (prv_kind(view, e) == kPool) {
        TileListPoolData* p = TileList_PoolData(view, e);
        if (p == nullptr) return false;
        *next = &p->first;
        *previous = &p->last;
        return true;
    }
    TileListItemData* i = TileList_ItemData(view, e);
    if (i == nullptr) {
        glueReportError(PELU_ERR_INVALID, "GetListLink", __LINE__);
        return false;
    }
    *next = &i->next;
    *previous = &i->previous;
    return true;
}

void prv_unlink(PELUview* view, int32_t list, int32_t item) {
    int32_t *n = nullptr, *p = nullptr;
    if (!prv_links(view, list, item, &n, &p) || *n == k_none) return;
    int32_t *pn = nullptr, *pp = nullptr, *nn = nullptr, *np = nullptr;
    if (prv_links(view, list, *p, &pn, &pp)) *pn = *n;
    if (prv_links(view, list, *n, &nn, &np)) *np = *p;
    *n = *p = k_none;
}

// Links `item` in front of `successor` (a list or pool sentinel links it last).
void prv_link_before(PELUview* view, int32_t list, int32_t item, int32_t successor) {
    int32_t *in = nullptr, *ip = nullptr, *sn = nullptr, *sp = nullptr, *pn = nullptr, *pp = nullptr;
    if (!prv_links(view, list, item, &in, &ip) || !prv_links(view, list, successor, &sn, &sp)) return;
    int32_t before = *sp;
    if (!prv_links(view, list, before, &pn, &pp)) return;
    *in = successor;
    *ip = before;
    *pn = item;
    *sp = item;
}

// Collects the entries below `root` into the list whose sentinel is `sentinel`.
int32_t prv_collect(PELUview* view, int32_t list, int32_t root, int32_t sentinel, int32_t owner) {
    int32_t count = 0;
    int32_t e = pelu_elem_next(view, root);
    while (e != PELU_REF_UNDEFINED && pelu_elem_contains(view, root, e)) {
        eKind k = prv_kind(view, e);
        uint32_t ki = pelu_elem_kind_index(view, e);
        if (k == kItem || k == kHeader || k == kFooter) {
            TileListItemData* d = TileList_ItemData(view, e);
            if (d != nullptr) {
                if (d->flags == k_undefined_word) prv_item_init(view, e, d);
                d->owner = owner;
                prv_unlink(view, list, e);
                prv_link_before(view, list, e, sentinel);
                ++count;
            } else {
                glueReportError(PELU_ERR_INVALID, "GetTileListItemAndCb", __LINE__);
            }
            e = pelu_elem_skip(view, e);
        } else if (k == kPool || ki == k_kind_defs || ki == k_kind_mask || ki == k_kind_symbol) {
            e = pelu_elem_skip(view, e);
        } else {
            e = pelu_elem_next(view, e);
        }
    }
    return count;
}

// A `var` setting in the list's subtree: its value, or `missing`.
int32_t prv_setting(PELUview* view, int32_t list, const char* id, int32_t missing, bool* found) {
    if (found != nullptr) *found = false;
    for (int32_t e = pelu_elem_next(view, list); e != PELU_REF_UNDEFINED && pelu_elem_contains(view, list, e);
         e = pelu_elem_next(view, e)) {
        if (std::strcmp(pelu_elem_id_text(view, e), id) != 0) continue;
        if (pelu_elem_kind_index(view, e) != k_kind_var) return missing;
        if (found != nullptr) *found = true;
        return static_cast<int32_t>(pelu_elem_attr(view, e, kpelu_attr_value, 0));
    }
    return missing;
}

void prv_setup(PELUview* view, int32_t element, TileListData* d) {
    std::memset(d, 0, sizeof(*d));
    d->scroll_start = d->autoscroll_time = d->next_tick = k_time_none;
    d->virtual_total = k_none;
    d->requested_position = k_none;
    d->request_direction = 2;
    d->first_pool = k_none;
    d->dragged_position = k_none;
    d->anchor_length = k_none;
    d->first = d->last = element;
    d->peek_position = k_none;
    d->direction_index = k_none;
    d->first_tile_top = d->last_tile_bottom = k_none;
    d->height_change = {500, 0, {0, 0, 0, 0}};
    d->appear = d->disappear = {500, 0, {0, 0, 0, 0}};
    d->move = {300, 0, {0, 0, 0, 0}};
    d->shift = {500, 0, {0, 0, 0, 0}};
    d->flags = 0;
    (void)view;
}

bool prv_order_in_use(const TileListData* d) { return (d->flags & (QX_TL_REORDER | QX_TL_READ_ORDER)) != 0; }

// Applies the stored order to the list.
void prv_read_order(PELUview* view, int32_t list, TileListData* d) {
    std::vector<int32_t> items;
    std::vector<tQxTileOrderEntry> entries;
    for (int32_t e = d->first; e != list && e != k_none;) {
        TileListItemData* i = TileList_ItemData(view, e);
        if (i == nullptr) break;
        eKind k = prv_kind(view, e);
        items.push_back(e);
        const char* id = pelu_elem_id_text(view, e);
        entries.push_back({id, static_cast<uint8_t>(k == kHeader ? kQxTileHeader : k == kFooter ? kQxTileFooter
                                                                                               : kQxTileItem),
                           (i->flags & 0x400) != 0});
        e = i->next;
    }
    if (items.empty()) return;
    std::vector<uint32_t> order(items.size());
    bool found = false;
    int32_t before_headers = prv_setting(view, list, "items-before-headers", 1, &found);
    if (ReadAndSetItemOrder(view->glue, pelu_elem_id_text(view, list), entries.data(),
                            static_cast<uint32_t>(entries.size()), before_headers != 0, order.data()) != 0) {
        return;
    }
    for (uint32_t i : order) {
        prv_unlink(view, list, items[i]);
        prv_link_before(view, list, items[i], list);
    }
}

void prv_load_pass1(PELUview* view, int32_t list, TileListData* d) {
    if ((d->flags & QX_TL_LOADED) != 0) return;
    d->flags |= QX_TL_LOADED;
    d->flags &= ~(QX_TL_REORDER | QX_TL_READ_ORDER | QX_TL_DIRECTION_EVENTS);
    bool found = false;
    if (d->virtual_total == k_none) {
        int32_t v = prv_setting(view, list, "reorder-enabled", 1, &found);
        if (!found || v != 0) d->flags |= QX_TL_REORDER;
        v = prv_setting(view, list, "read-reorder-enabled", 0, &found);
        if (found && v != 0) d->flags |= QX_TL_READ_ORDER;
    }
    int32_t v = prv_setting(view, list, "direction-events-enabled", 1, &found);
    if (!found || v != 0) d->flags |= QX_TL_DIRECTION_EVENTS;
    v = prv_setting(view, list, "peek-enabled", 1, &found);
    if (v != 0) {
        d->flags |= QX_TL_PEEK;
    } else {
        d->flags &= ~QX_TL_PEEK;
    }
    v = prv_setting(view, list, "max-velocity", 0, &found);
    d->max_velocity = v < 0 ? 0 : v;
    d->flags &= ~QX_TL_ALIGN;
    if (prv_setting(view, list, "align-mode", 0, &found) == 1) d->flags |= QX_TL_ALIGN;
    d->separator_top = prv_setting(view, list, "separator-height-top", 0, &found);
    d->separator_bottom = prv_setting(view, list, "separator-height-bottom", 0, &found);

    // the entries, then the ring of pools
    d->first = d->last = list;
    d->item_count = prv_collect(view, list, list, list, list);
    int32_t previous_pool = k_none;
    d->first_pool = k_none;
    for (int32_t c = pelu_elem_next(view, list); c != PELU_REF_UNDEFINED && pelu_elem_contains(view, list, c);
         c = pelu_elem_skip(view, c)) {
        if (is_scroll_indicator(view, c) > 0) d->flags |= QX_TL_INDICATORS;
        if (prv_kind(view, c) != kPool) continue;
        if (pelu_elem_id_text(view, c)[0] == '\0') {
            glueReportError(PELU_ERR_INVALID, "TileList pool elements must have an ID.", __LINE__);
            continue;
        }
        TileListPoolData* p = TileList_PoolData(view, c);
        if (p == nullptr) {
            glueReportError(PELU_ERR_INVALID, "BuildLinkedLists", __LINE__);
            continue;
        }
        p->first = p->last = c;
        p->next = k_none;
        if (previous_pool == k_none) {
            d->first_pool = c;
        } else {
            TileList_PoolData(view, previous_pool)->next = c;
        }
        previous_pool = c;
        p->count = static_cast<uint32_t>(prv_collect(view, list, c, c, c));
    }
    if (previous_pool != k_none) TileList_PoolData(view, previous_pool)->next = d->first_pool;
    if (prv_order_in_use(d)) prv_read_order(view, list, d);
}

}  // namespace

TileListData* TileList_Data(PELUview* view, int32_t element) {
    return prv_block<TileListData>(view, element, QX_TILE_LIST_DATA_SIZE);
}
TileListItemData* TileList_ItemData(PELUview* view, int32_t element) {
    return prv_block<TileListItemData>(view, element, QX_TILE_ITEM_DATA_SIZE);
}
TileListPoolData* TileList_PoolData(PELUview* view, int32_t element) {
    return prv_block<TileListPoolData>(view, element, QX_TILE_POOL_DATA_SIZE);
}

int32_t TileListEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
                      int64_t first, int64_t second) {
    if (!Qx_Widget_IsWidgetElement(view, element)) {
        glueReportError(PELU_ERR_INVALID, "GetTileListInfo", __LINE__);
        return PELU_ERR_INVALID;
    }
    TileListData* d = TileList_Data(view, element);
    if (d == nullptr) {
        glueReportError(PELU_ERR_INVALID, "TileList data size is incorrect.", __LINE__);
        return PELU_ERR_INVALID;
    }
    if (d->flags == k_undefined_word) prv_setup(view, element, d);
    if (source == element || pelu_elem_contains(view, element, source)) {
        return post_event_handler(view, source, pelu_elem_parent(view, element), time, code, value, first, second);
    }
    if (code == QX_EV_LOAD && second == 1) prv_load_pass1(view, element, d);
    if (code == QX_EV_LOAD && second == 2) {
        if (d->value < 0 || d->item_count == 0) d->value = 0;
        if (d->item_count > 0 && d->value >= d->item_count) d->value = d->item_count - 1;
    }
    if (code == QX_EV_GETVALUE && second != 0) {
        *reinterpret_cast<int32_t*>(static_cast<intptr_t>(second)) = d->value + d->first_virtual;
        code = 0;
    }
    if (code >= QX_EV_MOUSEMOVE && code <= 14) code = 0;
    return default_widget_event(view, source, element, time, code, value, first, second);
}

int32_t TileListItemEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                          int64_t value, int64_t first, int64_t second) {
    TileListItemData* d = Qx_Widget_IsWidgetElement(view, element) ? TileList_ItemData(view, element) : nullptr;
    if (d == nullptr) {
        glueReportError(PELU_ERR_INVALID, "GetTileListItemAndCb", __LINE__);
        glueReportError(PELU_ERR_INVALID, "TileListItemEvent", __LINE__);
        return PELU_ERR_INVALID;
    }
    if (d->flags == k_undefined_word) prv_item_init(view, element, d);
    if (pelu_widget_int(view, element, kpelu_attr_value) == PELU_WORD_UNDEFINED) {
        pelu_set_widget_int(view, element, kpelu_attr_value, 0);
    }
    if (source != element && pelu_elem_contains(view, element, source)) {
        return post_event_handler(view, source, pelu_elem_parent(view, element), time, code, value, first, second);
    }
    bool first_pass = (code == QX_EV_LOAD || code == QX_EV_UNLOAD || code == QX_EV_RELOAD) && second == 1;
    if (!first_pass) {
        if (code == 22 || code == 23) {
            return widget_container_event(view, source, element, time, code, value, first, second);
        }
        if (code == QX_EV_GETVALUE && second != 0) {
            *reinterpret_cast<int32_t*>(static_cast<intptr_t>(second)) =
                static_cast<int32_t>(pelu_widget_int(view, element, kpelu_attr_value));
        } else if (code == QX_EV_SETVALUE) {
            pelu_set_widget_int(view, element, kpelu_attr_value, static_cast<int32_t>(second));
        }
    }
    return default_widget_event(view, source, element, time, code, value, first, second);
}

int32_t TileListPoolEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                          int64_t value, int64_t first, int64_t second) {
    if (!pelu_elem_valid(view, element)) return PELU_ERR_INVALID;
    return post_event_handler(view, source, pelu_elem_parent(view, element), time, code, value, first, second);
}
